// How a failure inside an export reaches the host: a Windows structured exception with the
// code below, never a C++ exception.
//
//   ExceptionCode            R08_EXCEPTION_CODE (0xE0523038)
//   ExceptionFlags           EXCEPTION_NONCONTINUABLE
//   NumberParameters         2
//   ExceptionInformation[0]  address of the error text: NUL-terminated UTF-16
//   ExceptionInformation[1]  length of the text in UTF-16 units
//
// The text stays valid until the host calls an export of the module again.
#pragma once

#define R08_EXCEPTION_CODE 0xE0523038u
