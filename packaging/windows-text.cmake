# Writes a text file the way a Windows user opens it: CR LF line ends.
#   cmake -DINPUT=FILE -DOUTPUT=FILE [-DGROFF=PATH] -P windows-text.cmake
# With GROFF, INPUT is a manual page, rendered as plain ASCII text in its Windows form (the
# register W set to 1 picks the page's Windows paragraphs): no escape sequences and no
# overstrikes for bold or underline, which Notepad would show as stray characters.
if(GROFF)
  # One page without page breaks (cR), ragged right and unhyphenated (windows-text.tr); the
  # man header and footer, the first and last lines, are dropped: a text file has no pages.
  execute_process(COMMAND ${GROFF} -ww -man -Tascii -P-cbou -rW1 -rcR=1
                          ${CMAKE_CURRENT_LIST_DIR}/windows-text.tr ${INPUT}
    OUTPUT_VARIABLE text ERROR_VARIABLE errors RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR errors)
    message(FATAL_ERROR "groff could not render ${INPUT}: ${errors}")
  endif()
  string(REGEX REPLACE "^[^\n]*User Commands[^\n]*\n\n*" "" text "${text}")
  string(REGEX REPLACE "\n\n*[^\n]*[0-9]+[.][0-9]+[.][0-9]+ [^\n]*[(][0-9][)]\n*$" "\n" text "${text}")
else()
  file(READ ${INPUT} text)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
# Notepad before Windows 10 reads a text without a byte order mark in the ANSI code page, so a
# text with UTF-8 in it (the README's dashes and quotes) starts with the UTF-8 mark.
string(HEX "${text}" hex)
string(REGEX REPLACE "(..)" "\\1 " pairs "${hex}")
if(pairs MATCHES "[89a-f][0-9a-f] ")
  string(ASCII 239 187 191 bom)
  string(PREPEND text "${bom}")
endif()
file(WRITE ${OUTPUT} "${text}")
