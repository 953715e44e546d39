# Writes one .glsl file as a C++ string constant (bytes as hex, so any text is safe).
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(('\\\\x..',){24})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT} "// Generated from ${IN}; do not edit.\n#include \"${NS}/Embedded.h\"\nnamespace ${NS} {\nstatic const char text[] = {\n${bytes}'\\0'};\nconst char* const ${NAME} = text;\nnamespace file {\nconst embedded::GlslFile ${NAME} = {\"${FILE_NAME}\", text};\n}\n}\n")
