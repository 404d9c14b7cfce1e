// SQLite's record locks as Linux open-file-description locks.
//
// A POSIX record lock belongs to the process: closing any descriptor of the
// file drops every lock the process holds on it. Code that merely opens and
// closes the database, its -wal or its -shm file (a file dialog guessing
// types while it lists the folder) would silently take SQLite's locks away,
// and another client could then checkpoint and delete the log this process
// still writes into. An open-file-description lock belongs to SQLite's own
// descriptor and survives other descriptors' closes; towards other processes
// it conflicts with POSIX locks exactly as they do with each other.
//
// SQLite coordinates several connections of one process to one file as if
// the locks were the process's; with these locks two such connections would
// hold separate locks. Only processes that open a single connection to a
// file may switch.
#pragma once

#include "db/result.hpp"

namespace stralo::db {

// Routes the unix VFS's fcntl through a wrapper that turns F_SETLK,
// F_SETLKW and F_GETLK into their F_OFD_ forms. Call it once, before the
// first database file is opened; later calls do nothing.
Status use_open_file_description_locks();

}  // namespace stralo::db
