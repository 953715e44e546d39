#pragma once
// An FXBase effect made from a one-file declaration: the constructor does what an effect's C++
// constructor does (its parameters with their units and help, the temporal passes, SetupFX with
// the framework's choices), so the host sees the same records and the same composed program.
#include "fx/FXBase.h"
#include "onefile/EffectDeclaration.h"

namespace onefile {

class DeclaredEffect : public FXBase {
public:
    // `file` is the whole effect file (its name and text); the text is the body as it stands: the
    // declaration is a comment the compiler skips, and the body's lines are the file's.
    DeclaredEffect(const EffectDeclaration& declaration, const embedded::GlslFile& file);
    ~DeclaredEffect() override;
};

}  // namespace onefile
