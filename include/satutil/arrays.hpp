/** @file
 * satutil C++ interface: owners of the contiguous N-d arrays of arrays.h.
 *
 * An Array<T, D> holds one array made by the allocateDd_* function of its
 * element type and releases it with the matching freeDd_*; a[k][j][i] works
 * as on the C array, and data() is the whole element block in row-major
 * order, ready for one fread or fwrite.
 *
 * @code{.cpp}
 *     satutil::Array<float, 3> cube(2, 3, 4);  // std::bad_alloc when it cannot be had
 *     cube[1][2][3] = 1.0f;
 *     std::fwrite(cube.data(), sizeof(float), cube.size(), out);
 * @endcode
 *
 * The element types and dimensions are those of arrays.h: two dimensions
 * for char, unsigned char, signed char, short, float and double; three for
 * short, int, float and double; four for int, float and double; five for
 * float.
 *
 * @par Threads
 * One object per thread (the caller's data, as arrays.h).
 */
#ifndef SATUTIL_ARRAYS_HPP
#define SATUTIL_ARRAYS_HPP

#include <satutil/arrays.h>

#include <array>
#include <cstddef>
#include <new>
#include <utility>

namespace satutil {

/// @cond internal
namespace detail {

template <typename T, int D>
struct ArrayOps;  // the allocate and free functions of one element type and dimension

#define SATUTIL_ARRAY_OPS(T, D, pointer, suffix)                 \
  template <>                                                    \
  struct ArrayOps<T, D> {                                        \
    using Pointer = pointer;                                     \
    template <typename... S>                                     \
    static Pointer allocate(S... sizes) noexcept {               \
      return allocate##suffix(sizes...);                         \
    }                                                            \
    static void release(Pointer a) noexcept { free##suffix(a); } \
  };
SATUTIL_ARRAY_OPS(char, 2, char **, 2d_char)
SATUTIL_ARRAY_OPS(unsigned char, 2, unsigned char **, 2d_uchar)
SATUTIL_ARRAY_OPS(signed char, 2, signed char **, 2d_schar)
SATUTIL_ARRAY_OPS(short, 2, short **, 2d_short)
SATUTIL_ARRAY_OPS(float, 2, float **, 2d_float)
SATUTIL_ARRAY_OPS(double, 2, double **, 2d_double)
SATUTIL_ARRAY_OPS(short, 3, short ***, 3d_short)
SATUTIL_ARRAY_OPS(int, 3, int ***, 3d_int)
SATUTIL_ARRAY_OPS(float, 3, float ***, 3d_float)
SATUTIL_ARRAY_OPS(double, 3, double ***, 3d_double)
SATUTIL_ARRAY_OPS(int, 4, int ****, 4d_int)
SATUTIL_ARRAY_OPS(float, 4, float ****, 4d_float)
SATUTIL_ARRAY_OPS(double, 4, double ****, 4d_double)
SATUTIL_ARRAY_OPS(float, 5, float *****, 5d_float)
#undef SATUTIL_ARRAY_OPS

}  // namespace detail
/// @endcond

/** An owned D-dimensional array of T (sizes outermost first). Movable, not
 * copyable. */
template <typename T, int D>
class Array {
  using Ops = detail::ArrayOps<T, D>;

 public:
  using Pointer = typename Ops::Pointer; /**< the C array's type, T** to T***** */

  /** Allocates the array (elements not initialised); std::bad_alloc when
   * the C allocator failed (its "-E- ..." line is then on stderr). */
  template <typename... S>
  explicit Array(S... sizes) : sizes_{static_cast<size_t>(sizes)...} {
    static_assert(sizeof...(S) == D, "one size per dimension");
    a_ = Ops::allocate(static_cast<size_t>(sizes)...);
    if (a_ == nullptr) throw std::bad_alloc();
  }
  ~Array() { Ops::release(a_); }
  /** Takes over other's array. */
  Array(Array &&other) noexcept : a_(std::exchange(other.a_, nullptr)), sizes_(other.sizes_) {}
  /** Releases this array and takes over other's. */
  Array &operator=(Array &&other) noexcept {
    if (this != &other) {
      Ops::release(a_);
      a_ = std::exchange(other.a_, nullptr);
      sizes_ = other.sizes_;
    }
    return *this;
  }
  Array(const Array &) = delete;
  Array &operator=(const Array &) = delete;

  /** The outermost pointer table's entry i, so that a[k][j][i] works. */
  auto operator[](size_t i) const noexcept { return a_[i]; }
  /** The C array, for functions that take it; stays owned by this object. */
  Pointer get() const noexcept { return a_; }
  /** The element block, all elements in row-major order. */
  T *data() const noexcept {
    if (a_ == nullptr || size() == 0) return nullptr;
    return first(a_);
  }
  /** The number of elements. */
  size_t size() const noexcept {
    size_t n = 1;
    for (size_t s : sizes_) n *= s;
    return n;
  }
  /** The size of dimension d (0 outermost). */
  size_t extent(int d) const noexcept { return sizes_[static_cast<size_t>(d)]; }

 private:
  static T *first(T *p) noexcept { return p; }
  template <typename P>
  static T *first(P *p) noexcept {
    return first(p[0]);
  }

  Pointer a_ = nullptr;
  std::array<size_t, D> sizes_;
};

}  // namespace satutil

#endif
