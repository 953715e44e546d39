/*
 * Both setters map onto setenv, whose last argument decides whether an existing value is replaced.
 */
#include "os/Environment.h"

#include <cstdlib>

namespace host {

void setEnvironmentDefault(const char* name, const char* value) { setenv(name, value, 0); }
void setEnvironment(const char* name, const char* value) { setenv(name, value, 1); }

}  // namespace host
