// A 256-entry table initialiser from a constexpr function of the index, for tables that keep a C
// name and so cannot be a std::array.
#pragma once

#define QUARNEL_TABLE_4(f, i) (f)(i), (f)((i) + 1), (f)((i) + 2), (f)((i) + 3)
#define QUARNEL_TABLE_16(f, i)                                                       \
  QUARNEL_TABLE_4(f, (i)), QUARNEL_TABLE_4(f, (i) + 4), QUARNEL_TABLE_4(f, (i) + 8), \
      QUARNEL_TABLE_4(f, (i) + 12)
#define QUARNEL_TABLE_64(f, i)                                                            \
  QUARNEL_TABLE_16(f, (i)), QUARNEL_TABLE_16(f, (i) + 16), QUARNEL_TABLE_16(f, (i) + 32), \
      QUARNEL_TABLE_16(f, (i) + 48)
#define QUARNEL_TABLE_256(f)                                                 \
  QUARNEL_TABLE_64(f, 0), QUARNEL_TABLE_64(f, 64), QUARNEL_TABLE_64(f, 128), \
      QUARNEL_TABLE_64(f, 192)
