# cmake -DNM=nm -DHOLDER=zembrast-holder -P holder_links_check.cmake: fails,
# naming them, when the lock's holder has any of the drawing in it -- GDI,
# the fonts, the windows and dialogs, sound -- defined or called.  The
# holder is small so that nothing the saver does can end the lock; what it
# links is what it can crash on.
execute_process(COMMAND ${NM} -C ${HOLDER} OUTPUT_VARIABLE symbols RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} ${HOLDER} failed: ${error}")
endif()
# The platform's own parts by their namespaces; FreeType, libpng and SDL by
# their prefixes.  Of USER, only the wait a wrong password costs, which the
# holder's own prompt keeps as the module's does.
set(forbidden "platform::(gdi|user|mmsystem|audio)::" " (FT|png|SDL)_[A-Za-z_]+")
set(allowed "platform::user::GuessDelay::")
set(found "")
string(REPLACE "\n" ";" lines "${symbols}")
foreach(line IN LISTS lines)
  if(line MATCHES "${allowed}")
    continue()
  endif()
  foreach(pattern IN LISTS forbidden)
    if(line MATCHES "${pattern}")
      list(APPEND found "${line}")
    endif()
  endforeach()
endforeach()
if(found)
  list(LENGTH found count)
  list(SUBLIST found 0 20 shown)
  string(REPLACE ";" "\n  " shown "${shown}")
  message(FATAL_ERROR "the lock's holder links ${count} symbols of the drawing, among them:\n  ${shown}")
endif()
message(STATUS "the lock's holder links none of GDI, the fonts, the dialogs or sound")
