#include <cstdlib>
#include <cstring>

#include "platform/shell/DataObject.h"

namespace orv::shell {

namespace {

// The size sits in front of the bytes handed out, so that a block can say
// how long it is and no reader has to trust a length inside it.
struct Cabecalho {
    std::size_t tamanho;
    std::max_align_t alinhamento[1];
};

Cabecalho* cabecalho(MemoryBlock block) {
    return reinterpret_cast<Cabecalho*>(static_cast<char*>(block) - offsetof(Cabecalho, alinhamento));
}

}  // namespace

MemoryBlock AllocateMemory(std::size_t bytes) {
    if (bytes > (std::size_t{1} << 30)) return nullptr;
    auto* c = static_cast<Cabecalho*>(std::calloc(1, offsetof(Cabecalho, alinhamento) + bytes + 1));
    if (!c) return nullptr;
    c->tamanho = bytes;
    return reinterpret_cast<char*>(c) + offsetof(Cabecalho, alinhamento);
}

std::size_t MemorySize(MemoryBlock block) { return block ? cabecalho(block)->tamanho : 0; }

void* LockMemory(MemoryBlock block) { return block; }

bool UnlockMemory(MemoryBlock block) { return block != nullptr; }

void FreeMemory(MemoryBlock block) {
    if (block) std::free(cabecalho(block));
}

void ReleaseStgMedium(StorageMedium* medium) {
    if (!medium) return;
    if (medium->owner) {
        medium->owner->Release();
    } else {
        FreeMemory(medium->memory);
    }
    *medium = StorageMedium{};
}

}  // namespace orv::shell
