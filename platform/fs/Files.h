// Files and folders by Windows path: opening, reading and writing through handles, and the
// management calls (delete, move, copy, attributes, folders).
#pragma once

#include "platform/base/Errors.h"
#include "platform/fs/FileInfo.h"
#include "platform/kernel/HandleTable.h"

// Access bits stored in Request.access. canRead and canWrite test them through ShareTable.
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u
#define FILE_READ_DATA 0x0001u
#define FILE_WRITE_DATA 0x0002u
#define FILE_APPEND_DATA 0x0004u
#define FILE_READ_ATTRIBUTES 0x0080u
#define FILE_WRITE_ATTRIBUTES 0x0100u
#define DELETE 0x00010000u

// Share bits. DeleteFileA and moveFile need every opening of the file to hold FILE_SHARE_DELETE.
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

// FileObject::open treats these as a range and rejects anything below 1 or above 5, so the values
// must stay consecutive.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

// With this flag, FileObject keeps its path and unlinks it when the object is destroyed.
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000u

// SetFilePointerEx maps these to SEEK_SET, SEEK_CUR and SEEK_END. Any other value gives
// ERROR_INVALID_PARAMETER.
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
// All ones can also be a real low part, so GetFileSize and SetFilePointer set ERROR_SUCCESS
// whenever they succeed.
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu

// moveFile reads REPLACE_EXISTING to overwrite a different target, COPY_ALLOWED to copy across
// devices, and DELAY_UNTIL_REBOOT to delete when the new name is null.
#define MOVEFILE_REPLACE_EXISTING 0x00000001u
#define MOVEFILE_COPY_ALLOWED 0x00000002u
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004u
#define MOVEFILE_WRITE_THROUGH 0x00000008u

// The type is left incomplete. ReadFile and WriteFile reject any non-null pointer.
struct OVERLAPPED;
using LPOVERLAPPED = OVERLAPPED*;

SARNET_API HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                              LPSECURITY_ATTRIBUTES security, DWORD creationDisposition,
                              DWORD flagsAndAttributes, HANDLE templateFile);
SARNET_API BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
                         LPOVERLAPPED overlapped);
SARNET_API BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
                          LPOVERLAPPED overlapped);
SARNET_API DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh);
SARNET_API BOOL GetFileSizeEx(HANDLE file, PLARGE_INTEGER fileSize);
SARNET_API DWORD SetFilePointer(HANDLE file, LONG distanceToMove, PLONG distanceToMoveHigh,
                                DWORD moveMethod);
SARNET_API BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distanceToMove,
                                 PLARGE_INTEGER newFilePointer, DWORD moveMethod);
SARNET_API BOOL SetEndOfFile(HANDLE file);
SARNET_API BOOL FlushFileBuffers(HANDLE file);

SARNET_API BOOL DeleteFileA(LPCSTR fileName);
SARNET_API BOOL MoveFileA(LPCSTR existingFileName, LPCSTR newFileName);
SARNET_API BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags);
SARNET_API BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists);
SARNET_API BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES security);
SARNET_API BOOL RemoveDirectoryA(LPCSTR pathName);
SARNET_API DWORD GetFileAttributesA(LPCSTR fileName);
SARNET_API BOOL SetFileAttributesA(LPCSTR fileName, DWORD fileAttributes);
