# Sourced by the scripts that lay out Windows cases (the golden scenarios under wine, the wine
# cases): text files get the line ends a Windows user's files have.
# to_crlf PATH...: LF to CR LF in place, for every file under the given folders or files.
to_crlf() {
  find "$@" -type f -exec perl -pi -e 's/(?<!\r)\n/\r\n/g' {} + 2>/dev/null
  return 0
}
