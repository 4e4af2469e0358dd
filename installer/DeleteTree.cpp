/*
 * Deletes a directory tree depth first with FindFirstFileA and FindNextFileA. Files are deleted,
 * linked directories are unlinked, and real subdirectories other than "." and ".." are emptied and
 * removed by a recursive call.
 */
#include "installer/DeleteTree.h"

#include "platform/fs/Files.h"
#include "platform/fs/Find.h"

#include <cstring>

void DeleteTree(const std::string& directory, bool removeSelf) {
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((directory + "\\*.*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string path = directory + "\\" + found.cFileName;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                DeleteFileA(path.c_str());
            } else if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                // A linked directory belongs elsewhere: the link goes, its contents stay.
                RemoveDirectoryA(path.c_str());
            } else if (std::strcmp(found.cFileName, ".") != 0 &&
                       std::strcmp(found.cFileName, "..") != 0) {
                DeleteTree(path, true);
            }
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    if (removeSelf) {
        // RemoveDirectoryA removes only an empty directory, so a file that could not be deleted
        // keeps its directory and every ancestor in place.
        RemoveDirectoryA(directory.c_str());
    }
}
