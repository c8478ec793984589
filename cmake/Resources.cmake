# Lays out the resources folder next to the executable (build tree) and under
# share/kolvane-project-backup (install): engine script, a python home made of links to
# Debian's interpreter and standard library, Info.json and the drawn logo.

set(KVB_SYSTEM_PYTHON /usr/bin/python3 CACHE FILEPATH "Interpreter the engine runs with")
execute_process(
  COMMAND ${KVB_SYSTEM_PYTHON} -c "import sys; print('%d.%d' % sys.version_info[:2])"
  OUTPUT_VARIABLE KVB_PYTHON_VERSION OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${KVB_SYSTEM_PYTHON} -c "import sysconfig; print(sysconfig.get_path('stdlib'))"
  OUTPUT_VARIABLE KVB_PYTHON_STDLIB OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)
get_filename_component(KVB_PYTHON_REAL ${KVB_SYSTEM_PYTHON} REALPATH)

set(KVB_LOGO_NAME "orvelleLABS_logo_NO-CLAIM_WHITE_(blue).png")

file(MAKE_DIRECTORY ${KVB_RESOURCES_DIR}/python/bin ${KVB_RESOURCES_DIR}/python/lib ${KVB_RESOURCES_DIR}/backup_engine)
file(CREATE_LINK ${KVB_PYTHON_REAL} ${KVB_RESOURCES_DIR}/python/bin/python3 SYMBOLIC)
file(CREATE_LINK ${KVB_PYTHON_STDLIB} ${KVB_RESOURCES_DIR}/python/lib/python${KVB_PYTHON_VERSION} SYMBOLIC)

configure_file(${CMAKE_SOURCE_DIR}/resources/Info.json.in ${KVB_RESOURCES_DIR}/Info.json @ONLY)

# The entry script and its package of modules, found through the script's own folder.
file(GLOB KVB_ENGINE_MODULES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/kvb_engine/*.py)
set(KVB_ENGINE_SOURCES ${CMAKE_SOURCE_DIR}/engine/kolvane_project_backup.py ${KVB_ENGINE_MODULES})
set(KVB_ENGINE_OUTPUTS ${KVB_RESOURCES_DIR}/backup_engine/kolvane_project_backup.py)
foreach(module ${KVB_ENGINE_MODULES})
  get_filename_component(module_name ${module} NAME)
  list(APPEND KVB_ENGINE_OUTPUTS ${KVB_RESOURCES_DIR}/backup_engine/kvb_engine/${module_name})
endforeach()
add_custom_command(
  OUTPUT ${KVB_ENGINE_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KVB_RESOURCES_DIR}/backup_engine/kvb_engine
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/engine/kolvane_project_backup.py
          ${KVB_RESOURCES_DIR}/backup_engine/kolvane_project_backup.py
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KVB_ENGINE_MODULES} ${KVB_RESOURCES_DIR}/backup_engine/kvb_engine/
  DEPENDS ${KVB_ENGINE_SOURCES}
  COMMENT "Copying the backup engine into the resources folder"
  VERBATIM)

add_executable(kvb-draw-logo ${CMAKE_SOURCE_DIR}/resources/logo/draw_logo.cpp)
target_link_libraries(kvb-draw-logo PRIVATE Qt6::Gui)
set_target_properties(kvb-draw-logo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
add_custom_command(
  OUTPUT "${KVB_RESOURCES_DIR}/${KVB_LOGO_NAME}" ${KVB_RESOURCES_DIR}/kolvane-project-backup.png
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:kvb-draw-logo>
          "${KVB_RESOURCES_DIR}/${KVB_LOGO_NAME}" ${KVB_RESOURCES_DIR}/kolvane-project-backup.png
  DEPENDS kvb-draw-logo
  COMMENT "Drawing the maker logo and application icon"
  VERBATIM)

add_custom_target(kvb-resources ALL
  DEPENDS ${KVB_ENGINE_OUTPUTS} "${KVB_RESOURCES_DIR}/${KVB_LOGO_NAME}")

set(KVB_INSTALL_RESOURCES ${CMAKE_INSTALL_DATADIR}/kolvane-project-backup)
install(FILES ${KVB_RESOURCES_DIR}/Info.json "${KVB_RESOURCES_DIR}/${KVB_LOGO_NAME}"
        DESTINATION ${KVB_INSTALL_RESOURCES})
install(FILES ${CMAKE_SOURCE_DIR}/engine/kolvane_project_backup.py DESTINATION ${KVB_INSTALL_RESOURCES}/backup_engine)
install(FILES ${KVB_ENGINE_MODULES} DESTINATION ${KVB_INSTALL_RESOURCES}/backup_engine/kvb_engine)
install(CODE "
  set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KVB_INSTALL_RESOURCES}/python\")
  file(MAKE_DIRECTORY \"\${root}/bin\" \"\${root}/lib\")
  file(CREATE_LINK ${KVB_PYTHON_REAL} \"\${root}/bin/python3\" SYMBOLIC)
  file(CREATE_LINK ${KVB_PYTHON_STDLIB} \"\${root}/lib/python${KVB_PYTHON_VERSION}\" SYMBOLIC)
")
install(FILES ${CMAKE_SOURCE_DIR}/resources/kolvane-project-backup.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KVB_RESOURCES_DIR}/kolvane-project-backup.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
