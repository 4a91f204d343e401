/*
 * Packs a list of entries, in the order given, into a zip held in a fixed memory buffer and
 * returns its bytes, passing names and link targets to libarchive unaltered so hostile ones can be
 * tested.
 */
#pragma once
// Zip archives made in memory for tests (libarchive's writer), with entries
// no honest packer would write: paths that climb out, links.
#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <string>
#include <vector>

namespace tovik::fake {

struct ZipEntry {
    std::string name;
    std::string content;  // a file's bytes, a link's target
    enum Kind { file, folder, symlink } kind = file;
    // Permission bits only, since zipOf sets the file type from `kind`; folders and links get 0644
    // too unless the test sets another mode.
    int mode = 0644;
};

inline std::string zipOf(const std::vector<ZipEntry>& entries) {
    // The memory writer cannot grow its buffer, so the room is reckoned ahead: 64 KiB plus each
    // entry's bytes, name and 256 for its headers.
    std::size_t room = 1 << 16;
    for (const auto& e : entries) room += e.content.size() + e.name.size() + 256;
    std::vector<char> buffer(room);
    size_t used = 0;
    std::unique_ptr<::archive, decltype(&archive_write_free)> a(archive_write_new(), &archive_write_free);
    archive_write_set_format_zip(a.get());
    archive_write_open_memory(a.get(), buffer.data(), buffer.size(), &used);
    for (const auto& e : entries) {
        std::unique_ptr<::archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
        archive_entry_set_pathname(entry.get(), e.name.c_str());
        archive_entry_set_perm(entry.get(), mode_t(e.mode));
        switch (e.kind) {
        case ZipEntry::symlink:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), e.content.c_str());
            break;
        case ZipEntry::folder:
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            break;
        case ZipEntry::file:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            // The size has to be set before the header is written, because the writer takes no
            // more data for an entry than its header declares.
            archive_entry_set_size(entry.get(), la_int64_t(e.content.size()));
            break;
        }
        archive_write_header(a.get(), entry.get());
        if (e.kind == ZipEntry::file) archive_write_data(a.get(), e.content.data(), e.content.size());
    }
    // Closing writes the zip's central directory, so `used` is final only after it.
    archive_write_close(a.get());
    return std::string(buffer.data(), used);
}

}  // namespace tovik::fake
