// The binary form of a type library that modules carry as resource TYPELIB 1. idlgen writes
// it from IDL; LoadTypeLib reads it back. All numbers are little-endian; records have fixed
// sizes and follow each other without padding:
//
//   header      magic "SNTL", u16 version, u16 header size (32), then u32 counts of types,
//               members, parameters, variables and implemented types, u32 size of the string
//               pool in bytes
//   library     name, GUID, u16 major and minor version, help string              (36 bytes)
//   types       name, GUID, u16 TKIND_*, u16 TYPEFLAG_*, help string, u32 base (a type index,
//               or kBaseNone, kBaseIUnknown, kBaseIDispatch), u32 first member, u32 member
//               count, u32 first variable, u32 variable count, u32 first implemented type,
//               u32 implemented type count, u32 vtable slots with the inherited ones (68)
//   members     name, i32 DISPID, u16 INVOKE_*, u16 FUNCFLAG_*, help string, u16 return VARTYPE,
//               u16 vtable slot, u32 first parameter, u32 parameter count                (36)
//   parameters  name, u16 VARTYPE as reported, u16 VARTYPE dispatch converts to, u16 pointer
//               levels beyond the value, u16 PARAMFLAG_*                                (16)
//   variables   name, i32 DISPID, u16 VARTYPE, u16 VARFLAG_*, help string                (24)
//   impl types  u32 type index, i32 IMPLTYPEFLAG_*                                       (8)
//   strings     UTF-16LE code units
//
// A string is u32 byte offset into the pool and u32 length in code units; a GUID is u32, u16,
// u16 and 8 bytes. Members, variables and implemented types of a type are contiguous runs of
// their tables, as are the parameters of a member. The file ends with the string pool.
#pragma once

#include <cstdint>

namespace sarnet::com::typelib_format {

constexpr char kMagic[4] = {'S', 'N', 'T', 'L'};
constexpr std::uint16_t kVersion = 1;
constexpr std::uint32_t kHeaderSize = 32;
constexpr std::uint32_t kLibrarySize = 36;
constexpr std::uint32_t kTypeSize = 68;
constexpr std::uint32_t kMemberSize = 36;
constexpr std::uint32_t kParamSize = 16;
constexpr std::uint32_t kVariableSize = 24;
constexpr std::uint32_t kImplTypeSize = 8;

constexpr std::uint32_t kBaseNone = 0xFFFFFFFFu;
constexpr std::uint32_t kBaseIUnknown = 0xFFFFFFFEu;
constexpr std::uint32_t kBaseIDispatch = 0xFFFFFFFDu;

} // namespace sarnet::com::typelib_format
