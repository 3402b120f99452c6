// While one lives on a thread, reading an object whose class has no read
// function fails instead of loading the plug-in library that provides it: for
// data from other processes (the clipboard, drags), which must never cause a
// library to be loaded.
#pragma once

class NoLibraryLoads {
public:
    NoLibraryLoads();
    ~NoLibraryLoads();
    NoLibraryLoads(const NoLibraryLoads&) = delete;
    NoLibraryLoads& operator=(const NoLibraryLoads&) = delete;
    static bool active();
};
