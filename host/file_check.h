// The files a run names, checked before anything is read or written: no output may name the
// same file as an input (one rule for every pair: the lexical absolute forms, then device and
// inode), and no file option may name a folder.
#pragma once
#include "host/options.h"

// False after one line on standard error when a file option names a folder or an output
// would replace an input.
bool host_check_files(const HostOptions *o);
