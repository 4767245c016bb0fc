// Game-save block of the virtual buttons (included by io.h).
#pragma once

template <class Buffer>
void IO_SaveVirtualButtons(Buffer& b) {
  constexpr int kS16 = 4, kS32 = 6;
  double v = kIOVirtualButtonsVersion;
  b.Write(kS32, &v);
  v = IO_VirtualButtonCount();
  b.Write(kS32, &v);
  for (int i = 0; i < IO_VirtualButtonCount(); ++i) {
    const IOVirtualButton& r = *IO_VirtualButton(i);
    v = r.flags;
    b.Write(kS16, &v);
    v = r.id;
    b.Write(kS16, &v);
    for (int32_t field : {r.x1, r.y1, r.x2, r.y2, r.width, r.height, r.u, r.v, r.key, r.button}) {
      v = field;
      b.Write(kS32, &v);
    }
  }
}

bool IO_RestoreVirtualButtons(int32_t count, const IOVirtualButton* records);

template <class Buffer>
bool IO_LoadVirtualButtons(Buffer& b) {
  constexpr int kS16 = 4, kS32 = 6;
  double v = 0;
  b.Read(kS32, &v);
  if (static_cast<int32_t>(v) != kIOVirtualButtonsVersion) return false;
  b.Read(kS32, &v);
  const auto count = static_cast<int32_t>(v);
  if (count < 0 || count > kIOVirtualButtons) return false;
  IOVirtualButton records[kIOVirtualButtons] = {};
  for (int i = 0; i < count; ++i) {
    IOVirtualButton& r = records[i];
    b.Read(kS16, &v);
    r.flags = static_cast<uint16_t>(static_cast<int32_t>(v));
    b.Read(kS16, &v);
    r.id = static_cast<int16_t>(v);
    int32_t* fields[] = {&r.x1, &r.y1, &r.x2, &r.y2, &r.width, &r.height, &r.u, &r.v, &r.key, &r.button};
    for (int32_t* f : fields) {
      b.Read(kS32, &v);
      *f = static_cast<int32_t>(v);
    }
  }
  return IO_RestoreVirtualButtons(count, records);
}
