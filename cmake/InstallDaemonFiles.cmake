# Run by `cmake --install`: the hack under its name in XScreenSaver's folder of
# hacks and its description in the daemon's folder of descriptions. Both are
# system folders; an install by a user who cannot write them (a per-user
# prefix such as ~/.local) skips them with one line each and goes on. Then the
# screen savers' desktop entry, which names the hack where this install put it.
# Set before: CORVANE_PROGRAM (installed program, relative to the prefix),
# CORVANE_HACK_DIR, CORVANE_HACK_CONFIG_DIR, CORVANE_DESCRIPTION (source file),
# CORVANE_DATA_DIR (relative to the prefix) and CORVANE_SCREENSAVER_ENTRY (its
# template).

# Whether the folder exists or can be made, and takes a new file.
function(corvane_writable folder result)
    set(writable FALSE)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E make_directory "${folder}"
                    RESULT_VARIABLE made OUTPUT_QUIET ERROR_QUIET)
    if(made EQUAL 0)
        set(probe "${folder}/.corvane-install-probe")
        execute_process(COMMAND "${CMAKE_COMMAND}" -E touch "${probe}"
                        RESULT_VARIABLE touched OUTPUT_QUIET ERROR_QUIET)
        if(touched EQUAL 0)
            file(REMOVE "${probe}")
            set(writable TRUE)
        endif()
    endif()
    set(${result} ${writable} PARENT_SCOPE)
endfunction()

set(_program "${CMAKE_INSTALL_PREFIX}/${CORVANE_PROGRAM}")

corvane_writable("$ENV{DESTDIR}${CORVANE_HACK_DIR}" _hackDirWritable)
if(_hackDirWritable)
    # A relative link, so it holds in a staging folder and after the move to the real one.
    file(RELATIVE_PATH _target "${CORVANE_HACK_DIR}" "${_program}")
    set(_hack "$ENV{DESTDIR}${CORVANE_HACK_DIR}/corvane")
    message(STATUS "Installing: ${_hack} -> ${_target}")
    file(CREATE_LINK "${_target}" "${_hack}" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_hack}")
else()
    message(STATUS "Skipping the hack: ${CORVANE_HACK_DIR} is not writable; name ${_program} in ~/.xscreensaver instead")
endif()

corvane_writable("$ENV{DESTDIR}${CORVANE_HACK_CONFIG_DIR}" _configDirWritable)
if(_configDirWritable)
    file(INSTALL DESTINATION "${CORVANE_HACK_CONFIG_DIR}" TYPE FILE FILES "${CORVANE_DESCRIPTION}")
else()
    message(STATUS "Skipping the hack's description: ${CORVANE_HACK_CONFIG_DIR} is not writable; the daemon's settings show no options for it")
endif()

# MATE's screen saver, and other front ends of the same convention, list the
# desktop entries in share/applications/screensavers and run their Exec in a
# window of their own, named in XSCREENSAVER_WINDOW. Without the hack, the
# entry names the program itself, which such a front end may refuse to run
# from outside its system folders.
if(_hackDirWritable)
    set(CORVANE_SCREENSAVER_HACK "${CORVANE_HACK_DIR}/corvane")
else()
    set(CORVANE_SCREENSAVER_HACK "${_program}")
endif()
# Made in place: the installing user may not write the build folder.
set(_entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${CORVANE_DATA_DIR}/applications/screensavers/corvane.desktop")
message(STATUS "Installing: ${_entry}")
configure_file("${CORVANE_SCREENSAVER_ENTRY}" "${_entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${_entry}")
