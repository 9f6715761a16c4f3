# Builds <build>/resources from our resources/ folder and the grammar and theme collections that
# scripts/fetch-resources.sh put into the cache, and installs it beside the programs.
include(GNUInstallDirs)

if(NOT QUILLOMAT_RESOURCE_CACHE)
    if(DEFINED ENV{QUILLOMAT_RESOURCE_CACHE} AND NOT "$ENV{QUILLOMAT_RESOURCE_CACHE}" STREQUAL "")
        set(default_cache "$ENV{QUILLOMAT_RESOURCE_CACHE}")
    elseif(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
        set(default_cache "$ENV{XDG_CACHE_HOME}/quillomat")
    else()
        set(default_cache "$ENV{HOME}/.cache/quillomat")
    endif()
    set(QUILLOMAT_RESOURCE_CACHE "${default_cache}" CACHE PATH
        "Folder holding the fetched tm-grammars and tm-themes packages")
endif()

set(QUILLOMAT_RESOURCE_FOLDER "${CMAKE_BINARY_DIR}/resources")
set(QUILLOMAT_INSTALLED_RESOURCES "${CMAKE_INSTALL_DATADIR}/quillomat/resources")

# Rebuild when our resources change or when the set-up fetched other versions (a new stamp file).
file(GLOB_RECURSE own_resources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/resources/*")
file(GLOB fetched_stamps CONFIGURE_DEPENDS "${QUILLOMAT_RESOURCE_CACHE}/*.stamp")
if(NOT fetched_stamps)
    message(WARNING "No grammars or themes in ${QUILLOMAT_RESOURCE_CACHE}; run scripts/setup.sh to fetch them. "
                    "The resource folder will hold only Quillomat's own resources.")
endif()

set(resources_stamp "${CMAKE_BINARY_DIR}/resources.stamp")
add_custom_command(
    OUTPUT "${resources_stamp}"
    COMMAND quillomat-resources --quiet
            --own "${PROJECT_SOURCE_DIR}/resources"
            --grammars "${QUILLOMAT_RESOURCE_CACHE}/tm-grammars"
            --themes "${QUILLOMAT_RESOURCE_CACHE}/tm-themes"
            --output "${QUILLOMAT_RESOURCE_FOLDER}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${resources_stamp}"
    DEPENDS quillomat-resources ${own_resources} ${fetched_stamps}
    COMMENT "Building the resource folder"
    VERBATIM)
add_custom_target(resources ALL DEPENDS "${resources_stamp}")

install(DIRECTORY "${QUILLOMAT_RESOURCE_FOLDER}/" DESTINATION "${QUILLOMAT_INSTALLED_RESOURCES}")

# Where the programs look when neither --resources nor QUILLOMAT_RESOURCES says: installed beside them,
# else this build tree's folder.
target_compile_definitions(foundation PRIVATE
    QUILLOMAT_BUILD_RESOURCES="${QUILLOMAT_RESOURCE_FOLDER}"
    QUILLOMAT_INSTALLED_RESOURCES="${QUILLOMAT_INSTALLED_RESOURCES}")
