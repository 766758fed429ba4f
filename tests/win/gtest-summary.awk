# Turns GoogleTest's output into the test host's: "[       OK ] name", "[  FAILED  ] name" with
# the failure's lines indented by four blanks, and the closing "N passed, N failed". A program
# that did not get to GoogleTest's closing line, or ran no test, counts as one failure. Lines may
# end in CR LF (Wine's console output).
{ sub(/\r$/, "") }
/^\[ RUN      \] / { detail = ""; next }
/^\[       OK \] .* \([0-9]+ ms\)$/ { sub(/ \([0-9]+ ms\)$/, ""); print; passed++; next }
/^\[  FAILED  \] .* \([0-9]+ ms\)$/ {
  sub(/ \([0-9]+ ms\)$/, ""); printf "%s", detail; print; failed++; next
}
/^\[==========\] [0-9]+ tests? from .* ran\./ { finished = 1; next }
/^\[/ { next }
{ if (length($0) > 0) detail = detail "    " $0 "\n" }
END {
  if (!finished) { printf "%s", detail; print "[  FAILED  ] DidNotFinish"; failed++ }
  else if (passed + failed == 0) { print "[  FAILED  ] NoTestRan"; failed++ }
  printf "%d passed, %d failed\n", passed, failed
}
