// Owners of what the descent search allocates: its aligned blocks, its work images and a handle
// half under construction. Each gives back what it holds by the call that pairs with its maker
// when it goes out of scope; a null maker's result gives an empty owner, which converts to false.
#pragma once

#include <memory>

#include "landmarks/descent/operations.h"
#include "quarnel/descent.h"

namespace quarnel {

template <typename T, void (*kRelease)(MemHandle, T*)>
struct SdmRelease {
  MemHandle memory = nullptr;
  void operator()(T* held) const { kRelease(memory, held); }
};

template <typename T, void (*kRelease)(MemHandle, T*)>
using SdmOwner = std::unique_ptr<T, SdmRelease<T, kRelease>>;

namespace sdm_owners_detail {
template <typename T>
void free_block(MemHandle memory, T* block) {
  sdm_free(memory, block);
}
inline void release_instance(MemHandle memory, SdmInstance* instance) {
  sdm_release_one(memory, &instance);
}
}  // namespace sdm_owners_detail

// A block from sdm_allocate.
template <typename T>
using SdmBlock = SdmOwner<T, sdm_owners_detail::free_block<T>>;
// A work image from CreateImage.
using SdmImageOwner = SdmOwner<SdmWorkImage, ReleaseImage>;
// One half of the handle, whose release frees every block its record holds.
using SdmInstanceOwner = SdmOwner<SdmInstance, sdm_owners_detail::release_instance>;

}  // namespace quarnel
