# Runs in CPack's staging tree before the package is made: Debian wants
# manual pages and the changelog compressed, reproducibly (no name, no time).
file(GLOB_RECURSE docs
    "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.1"
    "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/changelog")
foreach(doc IN LISTS docs)
    execute_process(COMMAND gzip -9nf "${doc}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "could not compress ${doc}")
    endif()
endforeach()
