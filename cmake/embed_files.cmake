# Writes OUTPUT, a C++ source that defines one byte array for each file in INPUTS, named by
# the matching entry of NAMES, in namespace NAMESPACE. INPUTS and NAMES are separated by "|".
# Run with cmake -P.
string(REPLACE "|" ";" INPUTS "${INPUTS}")
string(REPLACE "|" ";" NAMES "${NAMES}")
set(text "// Generated at build time from files of the source tree; do not edit.\n\n")
string(APPEND text "#include <cstddef>\n\nnamespace ${NAMESPACE} {\n")
foreach(input name IN ZIP_LISTS INPUTS NAMES)
  file(READ ${input} hex HEX)
  string(REGEX REPLACE "(..)" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n    " bytes "${bytes}")
  string(APPEND text "\nextern const unsigned char ${name}[] = {\n    ${bytes}\n};\n")
  string(APPEND text "extern const std::size_t ${name}_size = sizeof(${name});\n")
endforeach()
string(APPEND text "\n}  // namespace ${NAMESPACE}\n")
file(WRITE ${OUTPUT} "${text}")
