// Whether a name is one the editor gives its temp files, as a listing of the temp directory and
// a scan of the disk both tell them.
#pragma once

// "zor", one hexadecimal digit, four or more, a point, three or more; case ignored.
bool has_temp_file_shape(const char* name);
