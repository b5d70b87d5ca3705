# One library per folder of src/, each seeing only the headers of its own
# folder and of the libraries it links. Headers are included as
# "folder/name.h"; a library's include path holds a link named after its folder
# alone, so an include that reaches into a layer the library does not link
# does not build.
function(quintora_layer target folder)
    set(root ${PROJECT_BINARY_DIR}/layers/${folder})
    if(NOT EXISTS ${root}/${folder})
        file(MAKE_DIRECTORY ${root})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder}
             SYMBOLIC COPY_ON_ERROR)
    endif()
    target_include_directories(${target} PUBLIC ${root})
    target_link_libraries(${target} PRIVATE quintora_warnings)
endfunction()
