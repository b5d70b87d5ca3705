# nlohmann-json, the language server's JSON: a header-only library, compiled
# into quintora-lsp (its notice is in the Debian copyright file and the ZIP's
# THIRD-PARTY-NOTICES). Found once here, for the server and the fuzzer.
#
# Debian's package installs it for the system's compiler; the mingw-w64
# cross build takes the same headers through a folder of their own, since
# /usr/include itself would put glibc's headers before mingw-w64's.
find_package(nlohmann_json 3.2 QUIET)
if(NOT nlohmann_json_FOUND)
    find_path(QUINTORA_NLOHMANN_JSON nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
              NO_DEFAULT_PATH)
    if(NOT QUINTORA_NLOHMANN_JSON)
        message(FATAL_ERROR "nlohmann/json.hpp not found: install nlohmann-json3-dev")
    endif()
    set(jsonRoot ${PROJECT_BINARY_DIR}/nlohmann-json)
    if(NOT EXISTS ${jsonRoot}/nlohmann)
        file(MAKE_DIRECTORY ${jsonRoot})
        file(CREATE_LINK ${QUINTORA_NLOHMANN_JSON}/nlohmann ${jsonRoot}/nlohmann SYMBOLIC
             COPY_ON_ERROR)
    endif()
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${jsonRoot})
endif()

# The header and its version, for the notices.
get_target_property(quintoraJsonIncludes nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
find_file(QUINTORA_NLOHMANN_JSON_HEADER nlohmann/json.hpp PATHS ${quintoraJsonIncludes}
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
file(REAL_PATH ${QUINTORA_NLOHMANN_JSON_HEADER} quintoraJsonHeader)
set(QUINTORA_NLOHMANN_JSON_HEADER ${quintoraJsonHeader} CACHE FILEPATH "nlohmann-json's header" FORCE)
get_filename_component(quintoraJsonFolder ${quintoraJsonHeader} DIRECTORY)
file(STRINGS ${quintoraJsonFolder}/detail/abi_macros.hpp quintoraJsonVersion
     REGEX "^#define NLOHMANN_JSON_VERSION_(MAJOR|MINOR|PATCH) +[0-9]+")
string(REGEX REPLACE "[^;]*_(MAJOR|MINOR|PATCH) +([0-9]+)[^;]*" "\\2" quintoraJsonVersion
       "${quintoraJsonVersion}")
string(REPLACE ";" "." QUINTORA_NLOHMANN_JSON_VERSION "${quintoraJsonVersion}")
