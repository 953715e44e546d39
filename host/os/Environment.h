#pragma once
// The process environment, which plugins read their switches from.
namespace host {

// Sets a variable unless it already exists (any value counts).
void setEnvironmentDefault(const char* name, const char* value);
// Sets a variable, replacing any value it had.
void setEnvironment(const char* name, const char* value);

}  // namespace host
