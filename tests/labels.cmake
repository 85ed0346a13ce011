# The tests' labels, by what a test needs to run, in one place: CTest reads
# them for every build (ctest -L unit, -LE 'xorg|sway'), gtest's discovered
# tests by their suite, so a new test of a suite has its suite's labels.
#
#   unit             in the test's own process (its helpers and the build's
#                    tools aside): no display, no program of the machine's
#   headless         the whole program as a process, on no display
#   xvfb, xorg       the program on an X server of the test's own: Xvfb;
#                    Xorg with the dummy driver (two monitors; root)
#   sway, weston     the program on a headless Wayland compositor
#   lock_compositor  the program on the tests' own compositor with the
#                    session lock (tests/helpers/lock_compositor)
#   pulseaudio       the sound on a PulseAudio server of the test's own
#                    (a null sink)
#   pipewire         the sound on PipeWire's pulse server of the test's own
#                    (pipewire, wireplumber, a session bus; a null sink)
#   chromium         the web build's page in Chromium
#   package          the Debian package made (cpack, dpkg), installed (or
#                    unpacked), run and removed
#
# Each entry names a suite, or a suite and the start of its tests' names
# (Suite.Start) where one suite's tests need different things; the longest
# entry that names a test wins; an entry of several labels names them with
# commas ("xvfb,pulseaudio: ...").  A test of no entry has no label, and the
# test Labels.EveryTestHasOne fails with its name.  What a test starts is
# also held to its labels as it runs (tests/support/labels.h).
set(ZEMBRAST_TEST_LABELS
  # In-process: the platform's and the module's code, the build's tools, README's recipes.
  "unit: Region Rect IniFind IniSet IniNames IniNumber Profile Queue Windows Keyboard Wiping PasswordField
         GdiObjects Keys Strings Script Wave Sound Settings WinMainTest CommandLine HelpFilter SpinArrow Holder Passing
         Dismiss DismissByMovement DismissByKey DismissByButton TwiddleBits Encrypt ConvertString Motion
         SilentBounce SaverWindow Assets ConfigInside Prompt Zrc Web Labels Recipes XscreensaverList
         LockSignals HeldSurface PulseWire"
  # The program run with a script.
  "headless: SaverScenario ConfigScenario RunSettings SecondInstance ConfigDialog HelpViewer HostileFiles
             HostileScripts Signals InstanceLock PictureScenario PasswordScenario FailedSave RunFiles Route
             KilledSave"
  "xvfb: ServerScreen X11Saver X11SaverAtDepth16 X11SaverWithoutSharedMemory Lock EveryKey LockAttack Attacks
         Snatches Sieges TwoScreens UnderACompositor UnderACompositorStartedLater UnderADimmingCompositor HostScenario LentWindow XscreensaverScenario IdleRecipe"
  "xorg: TwoMonitors EitherPrimary MonitorsChange"
  "sway: WaylandScenario SwayidleRecipe"
  "weston: WaylandScenario.OnWeston"
  "lock_compositor: SessionLock"
  "pulseaudio: SoundOnAServer"
  "pipewire: SoundOnPipeWire"
  "xvfb,pulseaudio: X11Saver.OnASoundServer"
  "chromium: Web.ThePageInChromium"
  "package: Package"
  "unit: Package.TheMaintainer"
)

# The labels of the test NAME (as CTest names it: Wasm. and a
# parameterised suite's Rows/ in front, /row3 behind) into OUT.
function(zembrast_test_labels name out)
  string(REGEX REPLACE "^Wasm\\." "" key "${name}")
  string(REGEX REPLACE "^[A-Za-z0-9_]+/" "" key "${key}")
  set(best "")
  set(best_length 0)
  foreach(entry IN LISTS ZEMBRAST_TEST_LABELS)
    string(REGEX MATCH "^([a-z_,]+):(.*)$" matched "${entry}")
    string(REPLACE "," ";" labels "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "[ \t\r\n]+" ";" names "${CMAKE_MATCH_2}")
    foreach(suite IN LISTS names)
      string(LENGTH "${suite}" length)
      if(length GREATER best_length)
        string(FIND "${key}" "${suite}" at)
        if(at EQUAL 0)
          # A whole suite's name ends where the test's name begins.
          string(SUBSTRING "${key}" ${length} 1 after)
          if(suite MATCHES "\\." OR after STREQUAL "." OR after STREQUAL "/")
            set(best "${labels}")
            set(best_length ${length})
          endif()
        endif()
      endif()
    endforeach()
  endforeach()
  set(${out} "${best}" PARENT_SCOPE)
endfunction()

# What the test's environment is changed by: its labels, for the check of
# what it starts; and a test that needs no display has none, so that it
# cannot use the desktop's it was started from.
function(zembrast_test_environment labels out)
  string(REPLACE ";" "," list "${labels}")
  set(changes "ZEMBRAST_TEST_LABELS=set:${list}")
  set(displays ${labels})
  list(REMOVE_ITEM displays unit headless)
  if(NOT displays)
    list(APPEND changes "DISPLAY=unset:" "WAYLAND_DISPLAY=unset:")
  endif()
  set(${out} "${changes}" PARENT_SCOPE)
endfunction()

# Labels the tests.  Run by CTest over gtest's discovered tests.
function(zembrast_label_tests)
  foreach(name IN LISTS ARGN)
    zembrast_test_labels("${name}" labels)
    if(labels)
      zembrast_test_environment("${labels}" changes)
      set_tests_properties("${name}" PROPERTIES LABELS "${labels}" ENVIRONMENT_MODIFICATION "${changes}")
      # A siege samples the screen while another program attacks the lock:
      # alone, so that the other tests' load is not what it samples.
      if(name MATCHES "/Sieges\\.")
        set_tests_properties("${name}" PROPERTIES RUN_SERIAL TRUE)
      endif()
    endif()
  endforeach()
endfunction()

# At configure time: labels the discovered tests of TARGET once CTest has
# read them (after gtest's own include file, so they exist); and the tests
# added by hand (add_test) in the directory so far.
function(zembrast_label_discovered target)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_labels.cmake)
  file(WRITE ${file} "include(\"${CMAKE_CURRENT_FUNCTION_LIST_FILE}\")\nzembrast_label_tests(\${${target}_TESTS})\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
function(zembrast_label_added_tests)
  get_property(added DIRECTORY PROPERTY TESTS)
  foreach(name IN LISTS added)
    zembrast_test_labels("${name}" labels)
    if(labels)
      zembrast_test_environment("${labels}" changes)
      set_property(TEST "${name}" PROPERTY LABELS "${labels}")
      set_property(TEST "${name}" APPEND PROPERTY ENVIRONMENT_MODIFICATION "${changes}")
    endif()
  endforeach()
endfunction()
