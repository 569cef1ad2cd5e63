// Loading and saving E-EDID files (ECPrimary::LoadFile, ECPrimary::SaveFile).

#include "edid/ECPrimary.h"
#include "edid/ECFiles.h"
#include "edid/core/ECFormat.h"

#include <QFile>

#include <algorithm>
#include <filesystem>
#include <new>
#include <string>

#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"

namespace {
const char* const kTooManyBlocksBin = "Too many blocks - E-EDID Can contain a maximum of 255 blocks!";
const char* const kTooManyBlocksText = "More than 255 blocks.";
const char* const kUnknownExtension = "Unknown file extension - Trying as hex-dump";
const char* const kNoResources = "Unable to allocate loader resources";
const char* const kCannotSave = "Unable to create save file";
constexpr int kBlockBytes = 128;

// The file name as the system takes it.
std::filesystem::path LocalPath(const QString& fileName) { return QFile::encodeName(fileName).toStdString(); }
}  // namespace

void ECPrimary::LoadFile(const QString& fileName) {
    using namespace ec_files;
    auto error = [this](const QString& text) { FileMessage(EC_MSG_FILE_ERROR, text, text); };

    // Every refusal says why, in the system's words or RegularFile's ("Not a
    // regular file", "File too large").
    auto openFailed = [&](const std::string& why) {
        const QString reason = QStringLiteral(". ") + QString::fromStdString(why);
        FileMessage(EC_MSG_FILE_ERROR, QStringLiteral("Failed to open file '") + fileName + QLatin1Char('\'') + reason,
                    QStringLiteral("Failed to open file") + reason);
    };
    // Only regular files: a FIFO or a device is refused without being opened
    // (it could block the open or never end).
    platform::RegularFile file(LocalPath(fileName));
    if (!file.IsOpen()) {
        openFailed(file.Error());
        return;
    }
    const QString extension = LowerExtension(fileName);
    const bool binary = extension == QLatin1String(".bin");
    const int64_t limit = binary ? kMaxImageBytes : kMaxTextFileBytes;
    // The size is checked before anything is read into memory, and the
    // reading stops past the limit whatever the size said. A .BIN file beyond
    // 256 blocks gets its own text.
    std::string content;
    try {
        if (!file.ReadAll(content, static_cast<size_t>(limit))) {
            if (file.TooLarge() && binary) {
                error(ECWiden(kTooManyBlocksBin));
            } else {
                openFailed(file.Error());
            }
            return;
        }
    } catch (const std::bad_alloc&) {
        error(ECWiden(kNoResources));
        return;
    }
    const int64_t size = static_cast<int64_t>(content.size());

    HexDump image;
    if (binary) {
        image.bytes.assign(static_cast<size_t>(kMaxImageBytes) + 2, 0);
        std::copy(content.begin(), content.end(), image.bytes.begin());
        image.nibbles = 2 * size;
    } else {
        if (!extension.isEmpty() && extension != QLatin1String(".ecd"))
            FileMessage(EC_MSG_WARNING, ECWiden(kUnknownExtension), ECWiden(kUnknownExtension));
        image = ReadHexDump(content.data(), size);
        // The reading stopped there: what was collected is no image, and its
        // byte count says nothing about the file.
        if (image.tooLong) {
            error(ECWiden(kTooManyBlocksText));
            return;
        }
    }
    const int64_t byteCount = image.nibbles / 2;
    if (image.nibbles % (2 * kBlockBytes) != 0) {
        error(ECFormatW("Error: Loaded %d bytes, but Loadsize must be a multiple of 128 bytes",
                        static_cast<int>(byteCount)));
        return;
    }

    ClearBlocks();
    QString leftOut;
    for (int64_t offset = 0; offset < byteCount; offset += kBlockBytes) {
        const uint8_t* block = image.bytes.data() + offset;
        if (AddBlock(block, kBlockBytes) >= 0) continue;
        bool allZero = true;
        for (int i = 0; i < kBlockBytes && allZero; ++i) allZero = block[i] == 0;
        if (allZero) continue;
        if (!leftOut.isEmpty()) leftOut += QStringLiteral(", ");
        leftOut += ECFormatW("%d (%.2Xh)", static_cast<int>(offset / kBlockBytes), block[0]);
    }
    if (!leftOut.isEmpty()) {
        const QString text = QStringLiteral("Blocks left out (not supported): ") + leftOut;
        FileMessage(EC_MSG_WARNING, text, text);
    }
}

void ECPrimary::SaveFile(const QString& fileName) {
    QByteArray content;
    if (ec_files::LowerExtension(fileName) == QLatin1String(".bin")) {
        for (int32_t i = 0; i < collection_->Count(); ++i) {
            uint8_t block[kBlockBytes];
            if (collection_->GetBlock(i)->GetBytes(block, kBlockBytes) == kBlockBytes)
                content.append(reinterpret_cast<const char*>(block), kBlockBytes);
        }
    } else {
        content = ec_files::WriteEcdText(*collection_);
    }
    // The old file stays until the new one is complete (platform/AtomicFile.h);
    // a FIFO or a device of the name is refused, never opened. The refusal
    // says why: the system's words for a failed write.
    std::string reason;
    if (!platform::WriteFileAtomically(LocalPath(fileName), std::string_view(content.constData(), content.size()),
                                       nullptr, &reason)) {
        const QString text = ECWiden(kCannotSave) + QStringLiteral(". ") + QString::fromStdString(reason);
        FileMessage(EC_MSG_FILE_ERROR, text, text);
    }
}
