/*
 * Wraps libzip to write new archives and to read archives from a byte offset, turning every
 * failure into a ZipError with a Kind. ZipWriter keeps the open zip_t and copies of memory blocks,
 * because libzip reads every source only when zip_close writes the archive; after close or a
 * failed close the handle is null and every member throws. ZipReader opens through a file source
 * limited to offset-to-end. extract streams one entry in 64 KiB chunks into a file it creates,
 * counting inflated bytes against the limit and deleting the file on any failure.
 */
#include "platform/zip/ZipArchive.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <vector>

namespace orv::zip {

namespace {

std::string libzipText(zip_error_t* erro) {
    const char* texto = zip_error_strerror(erro);
    // zip_error_strerror can return null; a fixed text stands in so the message is never empty.
    return texto ? texto : "libzip error";
}

// Loops over short writes and retries on EINTR; any other error gives false, and size 0 gives true
// at once.
bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// Checked byte by byte, so UTF-8 names pass: "a/b" is rejected, while "..x" passes because only
// the exact names "." and ".." are refused.
bool isSafeEntryName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) return false;
    }
    return true;
}

// ---- writer -------------------------------------------------------------------

struct ZipWriter::Impl {
    // Null once closed or discarded; every member checks it first.
    zip_t* archive = nullptr;
    // Memory sources are read only at close time; the blocks live until then.
    std::vector<std::vector<std::uint8_t>> blocks;
};

ZipWriter::ZipWriter(const std::string& path) : impl_(std::make_unique<Impl>()) {
    int codigo = 0;
    // ZIP_EXCL makes an existing file at path an error; libzip's code is turned into text for the
    // exception.
    impl_->archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_EXCL, &codigo);
    if (!impl_->archive) {
        zip_error_t erro;
        zip_error_init_with_code(&erro, codigo);
        const std::string texto = libzipText(&erro);
        zip_error_fini(&erro);
        throw ZipError(ZipError::Kind::CannotCreate, "cannot create archive: " + texto);
    }
}

ZipWriter::~ZipWriter() {
    // zip_discard drops the archive without writing it.
    if (impl_ && impl_->archive) zip_discard(impl_->archive);
}

void ZipWriter::addFile(const std::string& entryName, const std::string& sourcePath) {
    if (!impl_->archive) throw ZipError(ZipError::Kind::CannotCreate, "archive already closed");
    zip_source_t* fonte = zip_source_file(impl_->archive, sourcePath.c_str(), 0, 0);
    if (!fonte) throw ZipError(ZipError::Kind::CannotCreate, "cannot read " + sourcePath);
    // A source that zip_file_add refuses, for example under a name already added, is still the
    // caller's and is freed here.
    if (zip_file_add(impl_->archive, entryName.c_str(), fonte, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(fonte);
        throw ZipError(ZipError::Kind::CannotCreate, "cannot add " + entryName);
    }
}

void ZipWriter::addBytes(const std::string& entryName, std::span<const std::uint8_t> bytes) {
    if (!impl_->archive) throw ZipError(ZipError::Kind::CannotCreate, "archive already closed");
    // The copy is stored before the source points at it; moving the outer vector on growth keeps
    // each inner buffer in place, so the pointer stays valid until close. freep 0 keeps libzip
    // from freeing it.
    impl_->blocks.emplace_back(bytes.begin(), bytes.end());
    const auto& bloco = impl_->blocks.back();
    zip_source_t* fonte = zip_source_buffer(impl_->archive, bloco.data(), bloco.size(), 0);
    if (!fonte) throw ZipError(ZipError::Kind::CannotCreate, "cannot add " + entryName);
    if (zip_file_add(impl_->archive, entryName.c_str(), fonte, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(fonte);
        throw ZipError(ZipError::Kind::CannotCreate, "cannot add " + entryName);
    }
}

void ZipWriter::close() {
    if (!impl_->archive) throw ZipError(ZipError::Kind::CannotCreate, "archive already closed");
    // After a failed zip_close the archive is still open: its error is read first, then it is
    // discarded and the handle cleared so the destructor does not discard it again.
    if (zip_close(impl_->archive) != 0) {
        const std::string texto = libzipText(zip_get_error(impl_->archive));
        zip_discard(impl_->archive);
        impl_->archive = nullptr;
        throw ZipError(ZipError::Kind::CannotCreate, "cannot write archive: " + texto);
    }
    impl_->archive = nullptr;
    // The blocks are freed only after the archive is written.
    impl_->blocks.clear();
}

// ---- reader -------------------------------------------------------------------

struct ZipReader::Impl {
    zip_t* archive = nullptr;
};

ZipReader::ZipReader(const std::string& path, std::uint64_t offset) : impl_(std::make_unique<Impl>()) {
    zip_error_t erro;
    zip_error_init(&erro);
    // Length -1: from the offset to the end of the file.
    zip_source_t* fonte = zip_source_file_create(path.c_str(), offset, -1, &erro);
    if (!fonte) {
        const std::string texto = libzipText(&erro);
        zip_error_fini(&erro);
        throw ZipError(ZipError::Kind::CannotOpen, "cannot open " + path + ": " + texto);
    }
    // On success the archive owns the source; on failure it does not, so it is freed here.
    impl_->archive = zip_open_from_source(fonte, ZIP_RDONLY, &erro);
    if (!impl_->archive) {
        zip_source_free(fonte);
        const std::string texto = libzipText(&erro);
        zip_error_fini(&erro);
        throw ZipError(ZipError::Kind::CannotOpen, "not a ZIP archive: " + texto);
    }
    zip_error_fini(&erro);
}

ZipReader::~ZipReader() {
    if (impl_ && impl_->archive) zip_discard(impl_->archive);
}

std::size_t ZipReader::entryCount() const {
    const zip_int64_t n = zip_get_num_entries(impl_->archive, 0);
    // A negative count from libzip reads as an empty archive.
    return n < 0 ? 0 : static_cast<std::size_t>(n);
}

std::string ZipReader::entryName(std::size_t index) const {
    // ZIP_FL_ENC_RAW returns the stored bytes without conversion, which is what isSafeEntryName
    // must see.
    const char* nome = zip_get_name(impl_->archive, index, ZIP_FL_ENC_RAW);
    if (!nome) throw ZipError(ZipError::Kind::CannotOpen, "entry without a name");
    return nome;
}

void ZipReader::extract(std::size_t index, const std::string& target, std::uint64_t maxBytes) const {
    zip_file_t* entrada = zip_fopen_index(impl_->archive, index, 0);
    if (!entrada) throw ZipError(ZipError::Kind::CannotExtract, "cannot open entry");
    // O_EXCL and O_NOFOLLOW make an existing target or a symbolic link there fail instead of being
    // written through.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        zip_fclose(entrada);
        throw ZipError(ZipError::Kind::CannotExtract, "cannot create " + target);
    }
    // Captures entrada by reference, so once it is nulled after zip_fclose a later failure does
    // not close the entry twice.
    auto falhar = [&](ZipError::Kind kind, const std::string& texto) {
        ::close(fd);
        ::unlink(target.c_str());
        if (entrada) zip_fclose(entrada);
        throw ZipError(kind, texto);
    };
    std::vector<std::uint8_t> buffer(65536);
    std::uint64_t total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(entrada, buffer.data(), buffer.size());
        if (n < 0) falhar(ZipError::Kind::CannotExtract, "cannot read entry");
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        // Counted on what inflates, not on the size the directory declares.
        if (total > maxBytes) falhar(ZipError::Kind::TooLarge, "entry larger than allowed");
        if (!writeAll(fd, buffer.data(), static_cast<std::size_t>(n)))
            falhar(ZipError::Kind::CannotExtract, "cannot write " + target);
    }
    // Closing checks the CRC.
    const int fechado = zip_fclose(entrada);
    // Cleared so that falhar on the next line does not close the entry again.
    entrada = nullptr;
    if (fechado != 0) falhar(ZipError::Kind::CannotExtract, "entry fails its check");
    // The descriptor is already released here, so the partial file is removed directly instead of
    // through falhar.
    if (::close(fd) != 0) {
        ::unlink(target.c_str());
        throw ZipError(ZipError::Kind::CannotExtract, "cannot write " + target);
    }
}

}  // namespace orv::zip
