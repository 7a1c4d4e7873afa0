# Sets the manual page as plain ASCII text with CR LF line ends, for Windows users, whose
# console shows any other byte as something else:
#   cmake -DGROFF=groff -DPAGE=doc/TarvexCov.1 -DOUT=TarvexCov.txt -P manual-text.cmake
# grotty's -c -b -o -u leave out the escape sequences and the overstriking of a terminal;
# -rW1 sets the page's Windows parts in place of those that hold only on Debian and POSIX;
# -rHY=0 leaves words whole, so that a name or a path read there can be typed as it stands.
execute_process(COMMAND ${GROFF} -man -rW1 -rHY=0 -Tascii -P-c -P-b -P-o -P-u ${PAGE}
                OUTPUT_VARIABLE text RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "groff failed on ${PAGE}")
endif()
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT} "${text}")
