# Compiles the help file. Run with cmake -P and
#   -DSRC=<this folder> -DWORK=<scratch folder> -DCHMCMD=<chmcmd> -DICONV=<iconv> -DOUT=<the .chm to write>
#
# The sources are kept in UTF-8 so they are easy to edit. The compiled file
# declares the Japanese language (0x411), and help viewers read the contents,
# the index and the topic titles of such a file in its code page, so every
# source is converted to CP932 in a scratch copy first; the source folder is
# never written.

foreach(v SRC WORK CHMCMD ICONV OUT)
    if(NOT DEFINED ${v})
        message(FATAL_ERROR "build_help.cmake: ${v} is not set")
    endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

file(GLOB _pages "${SRC}/html/*.html" "${SRC}/html/*.css")
set(_sources ${_pages} "${SRC}/contents.hhc" "${SRC}/index.hhk" "${SRC}/varlo3help.hhp")

foreach(_src IN LISTS _sources)
    get_filename_component(_name "${_src}" NAME)
    file(READ "${_src}" _text)
    string(REPLACE "charset=UTF-8" "charset=Shift_JIS" _text "${_text}")
    if(_name MATCHES "\\.html$")
        # Some help viewers break lines only at white space, so a long Japanese
        # sentence would run off the right edge. A line end after each
        # comma and full stop of the page's text gives them places to wrap.
        string(FIND "${_text}" "<body>" _at)
        if(_at GREATER -1)
            string(SUBSTRING "${_text}" 0 ${_at} _head)
            string(SUBSTRING "${_text}" ${_at} -1 _body)
            string(REPLACE "、" "、\n" _body "${_body}")
            string(REPLACE "。" "。\n" _body "${_body}")
            set(_text "${_head}${_body}")
        endif()
    endif()
    file(WRITE "${WORK}/${_name}.utf8" "${_text}")
    execute_process(
        COMMAND "${ICONV}" -f UTF-8 -t CP932 "${WORK}/${_name}.utf8" -o "${WORK}/${_name}"
        RESULT_VARIABLE _rc ERROR_VARIABLE _err)
    if(NOT _rc EQUAL 0)
        message(FATAL_ERROR "help: ${_name} holds text that CP932 cannot store: ${_err}")
    endif()
    file(REMOVE "${WORK}/${_name}.utf8")
endforeach()

execute_process(
    COMMAND "${CHMCMD}" varlo3help.hhp
    WORKING_DIRECTORY "${WORK}"
    RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0 OR NOT EXISTS "${WORK}/varlo3help.chm" OR _out MATCHES "Error" OR _err MATCHES "Error")
    message(FATAL_ERROR "help: chmcmd failed (${_rc}):\n${_out}\n${_err}")
endif()
if(_out MATCHES "[Ww]arning" OR _err MATCHES "[Ww]arning")
    message(WARNING "help: chmcmd warned:\n${_out}\n${_err}")
endif()

file(COPY_FILE "${WORK}/varlo3help.chm" "${OUT}")
