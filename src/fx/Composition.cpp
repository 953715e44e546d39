// Placeholder until the composition lands: the body runs as written.
#include "fx/Composition.h"

namespace fx {

bool bodyUsesPhysics(const std::string& body)
{
    return body.find("bodyVel") != std::string::npos || body.find("inertia") != std::string::npos;
}

std::string& hardenCalls(std::string& text) { return text; }

std::string composeMainText(const std::string& body, const CompositionSwitches&) { return "\nuniform vec2 maxUV;\n" + body; }
std::string composePrePassText(const std::string& body) { return body; }
std::string composeStateText(const std::string& body) { return body; }

}  // namespace fx
