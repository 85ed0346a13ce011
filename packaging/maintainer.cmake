# Who answers for the package (its control file and changelog): whoever
# builds it.  zembrast_maintainer(OUT SOURCE_DIR) sets OUT to "Name <address>"
# from the first of
#   - ZEMBRAST_MAINTAINER, given to the build;
#   - DEBFULLNAME and DEBEMAIL, as Debian's tools (dch, debmake) read them:
#     DEBEMAIL may also be "Name <address>" by itself, and DEBFULLNAME, when
#     set, names it;
#   - git's user.name and user.email, as the clone in SOURCE_DIR has them;
# and when none names one, to the placeholder, saying so.  A maintainer given
# that is no "Name <address>" stops the build; one from the environment or
# git that is none is passed over, with a warning.

set(ZEMBRAST_MAINTAINER_PLACEHOLDER "The Zembrast developers <zembrast@localhost>")

# A name without angle brackets, one space, an address of a user and a host.
function(_zembrast_is_maintainer out value)
  if(value MATCHES "^[^<> \t\n][^<>\n]* <[^<>@ \t\n]+@[^<>@ \t\n]+>$")
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# A name and an address from SOURCE, taken (FOUND true, OUT set) when they
# are a maintainer, said to be passed over (WHAT names them) when they are
# not; nothing when both are empty.
function(_zembrast_take found out name address source what)
  set(${found} FALSE PARENT_SCOPE)
  if(name STREQUAL "" AND address STREQUAL "")
    return()
  endif()
  _zembrast_is_maintainer(ok "${name} <${address}>")
  if(NOT ok)
    message(WARNING "${what} name no maintainer (a name and an address are wanted): they are passed over")
    return()
  endif()
  message(STATUS "Package maintainer: ${name} <${address}> (${source})")
  set(${out} "${name} <${address}>" PARENT_SCOPE)
  set(${found} TRUE PARENT_SCOPE)
endfunction()

function(zembrast_maintainer out source_dir)
  # The placeholder given (an older build's default) names nobody.
  if(ZEMBRAST_MAINTAINER AND NOT ZEMBRAST_MAINTAINER STREQUAL ZEMBRAST_MAINTAINER_PLACEHOLDER)
    _zembrast_is_maintainer(ok "${ZEMBRAST_MAINTAINER}")
    if(NOT ok)
      message(FATAL_ERROR "ZEMBRAST_MAINTAINER is \"${ZEMBRAST_MAINTAINER}\": give it as \"Name <address>\"")
    endif()
    message(STATUS "Package maintainer: ${ZEMBRAST_MAINTAINER} (ZEMBRAST_MAINTAINER)")
    set(${out} "${ZEMBRAST_MAINTAINER}" PARENT_SCOPE)
    return()
  endif()

  set(name "$ENV{DEBFULLNAME}")
  set(address "$ENV{DEBEMAIL}")
  if(address MATCHES "^(.*[^ ]) *<([^<>]*)>$")
    if(name STREQUAL "")
      set(name "${CMAKE_MATCH_1}")
    endif()
    set(address "${CMAKE_MATCH_2}")
  endif()
  _zembrast_take(found maintainer "${name}" "${address}" "DEBFULLNAME, DEBEMAIL"
                 "DEBFULLNAME \"$ENV{DEBFULLNAME}\" and DEBEMAIL \"$ENV{DEBEMAIL}\"")
  if(found)
    set(${out} "${maintainer}" PARENT_SCOPE)
    return()
  endif()

  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${source_dir}" rev-parse --is-inside-work-tree
                    RESULT_VARIABLE not_a_clone OUTPUT_QUIET ERROR_QUIET)
    if(NOT not_a_clone)
      execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${source_dir}" config --get user.name
                      OUTPUT_VARIABLE name OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${source_dir}" config --get user.email
                      OUTPUT_VARIABLE address OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      _zembrast_take(found maintainer "${name}" "${address}" "git's user.name, user.email"
                     "git's user.name \"${name}\" and user.email \"${address}\"")
      if(found)
        set(${out} "${maintainer}" PARENT_SCOPE)
        return()
      endif()
    endif()
  endif()

  message(WARNING "The package has no maintainer: neither ZEMBRAST_MAINTAINER, nor DEBFULLNAME and DEBEMAIL, "
                  "nor git's user.name and user.email name one. It is signed by the placeholder "
                  "\"${ZEMBRAST_MAINTAINER_PLACEHOLDER}\", which lintian reports.")
  set(${out} "${ZEMBRAST_MAINTAINER_PLACEHOLDER}" PARENT_SCOPE)
endfunction()
