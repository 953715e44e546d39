#pragma once
// The one place the plugin includes OpenGL: GLEW loads every entry point beyond 1.1.
#include <GL/glew.h>
