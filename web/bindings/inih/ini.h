// SPDX-License-Identifier: MIT
// The part of libinih's interface the sprite library's scheme reader uses,
// for the WebAssembly build, which has no libinih: IniStream.cpp reads the
// lines the same way.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef int (*ini_handler)(void *user, const char *section, const char *name, const char *value);
typedef char *(*ini_reader)(char *str, int num, void *stream);

// Parses the lines reader gives, calling handler for each name and value.
// Returns 0, or the number of the first line with an error.
int ini_parse_stream(ini_reader reader, void *stream, ini_handler handler, void *user);

#ifdef __cplusplus
}
#endif
