#pragma once
// What a parser plug-in's entry function is asked to do. The entry is called with one of
// these and a pointer whose meaning depends on it.
enum IoPluginMode : int {
    // data: an empty CArray<CFileExt> that the plug-in fills with the file types it reads or
    // writes; the entry returns non-zero.
    IOPLUGIN_DECLARE_FILE_TYPES = 0,
    // data: the parser request of the IO front end; the plug-in creates its parser for the
    // requested file class and stores it there; the entry returns non-zero.
    IOPLUGIN_CREATE_PARSER = 1,
};
