# Run by CPack before it makes the packages (CPACK_PRE_BUILD_SCRIPTS) when the
# configure found no way to make the man pages: the tools package is not made
# without them.
message(FATAL_ERROR
  "The tqreader-tools package carries the man pages tqtool(1) and tqsim(1), which "
  "help2man makes from the programs' --help: install help2man and gzip "
  "(sudo apt-get install help2man gzip) and configure again. No package was made.")
