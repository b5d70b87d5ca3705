# The VS Code extension (editors/vscode) as a .vsix: `cmake --build build
# --target vscode-extension` writes build/vscode/quintora-VERSION.vsix. Not
# part of the default build, since it installs its tools from npm.
file(READ ${PROJECT_SOURCE_DIR}/editors/vscode/package.json quintoraVscodeManifest)
string(JSON QUINTORA_VSCODE_VERSION GET ${quintoraVscodeManifest} version)
if(NOT QUINTORA_VSCODE_VERSION VERSION_EQUAL PROJECT_VERSION)
    message(FATAL_ERROR "editors/vscode/package.json has version ${QUINTORA_VSCODE_VERSION}, "
                        "the project ${PROJECT_VERSION}: make them the same")
endif()
set(QUINTORA_VSIX ${PROJECT_BINARY_DIR}/vscode/quintora-${QUINTORA_VSCODE_VERSION}.vsix)

find_program(QUINTORA_BASH bash)
find_program(QUINTORA_NPM npm)
if(QUINTORA_BASH AND QUINTORA_NPM)
    add_custom_target(vscode-extension
        COMMAND ${QUINTORA_BASH} ${PROJECT_SOURCE_DIR}/editors/vscode/package.sh
                ${PROJECT_BINARY_DIR}/vscode
        BYPRODUCTS ${QUINTORA_VSIX}
        COMMENT "Packaging the VS Code extension into ${QUINTORA_VSIX}"
        VERBATIM USES_TERMINAL)
endif()
