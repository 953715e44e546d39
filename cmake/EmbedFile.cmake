# Writes one .glsl file as a C++ string constant (bytes as hex, so any text is safe).
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(('\\\\x..',){24})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUT} "// Generated from ${IN}; do not edit.\nnamespace ${NS} {\nstatic const char text[] = {\n${bytes}'\\0'};\nextern const char* const ${NAME};\nconst char* const ${NAME} = text;\n}\n")
