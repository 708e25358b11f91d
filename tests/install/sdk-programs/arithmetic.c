/* The compiler's helpers: soft-float and 64-bit arithmetic with known
 * results, printed as bit patterns so that printf cannot hide an error.
 * volatile keeps the compiler from working them out itself. A conversion
 * out of an integer's range is undefined in C; ARM's helpers saturate. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* Operands sit in volatile globals, so main works each result out at run time, and fbits or dbits
   turns it into an integer for printf. They copy with memcpy because reading a float through an
   integer pointer would break C's aliasing rules. */
static uint32_t fbits(float f)
{
    uint32_t u;
    memcpy(&u, &f, sizeof u);
    return u;
}

static unsigned long long dbits(double d)
{
    unsigned long long u;
    memcpy(&u, &d, sizeof u);
    return u;
}

static volatile float f1 = 1.0f, f3 = 3.0f, fbig = 3.4e38f, fneg = -2.5f, fzero = 0.0f;
static volatile double d1 = 1.0, d3 = 3.0, dbig = 1e308, dneg = -2.5, dzero = 0.0, dhuge = 1e10;
static volatile uint64_t u64 = 0xfedcba9876543210ULL, big_divisor = 0x100000001ULL;
static volatile int64_t s64 = -1000000000000LL;
static volatile int32_t i32 = -7;
static volatile unsigned shift = 36;
static volatile double re1 = 1.0, im1 = 2.0, re2 = 3.0, im2 = 4.0;

int main(void)
{
    printf("float  1/3 %08x  1+1/3 %08x  big*big %08x  -2.5*3 %08x\n", fbits(f1 / f3), fbits(f1 + f1 / f3),
           fbits(fbig * fbig), fbits(fneg * f3));
    /* The mask keeps a NaN's exponent and quiet bit and drops its sign and payload, which may
       differ between implementations. */
    printf("float  -0 %08x  0/0 %08x  (int)-2.5 %d  (float)-7 %08x\n", fbits(-fzero), fbits(fzero / fzero) & 0x7fc00000,
           (int)fneg, fbits((float)i32));
    printf("double 1/3 %016llx  1+1/3 %016llx  big*10 %016llx\n", dbits(d1 / d3), dbits(d1 + d1 / d3),
           dbits(dbig * 10.0));
    printf("double -0 %016llx  1/-0 %016llx  (float)1/3 %08x  (double)1/3f %016llx\n", dbits(-dzero),
           dbits(d1 / -dzero), fbits((float)(d1 / d3)), dbits((double)(f1 / f3)));
    printf("compare %d %d %d %d  nan<1 %d nan==nan %d\n", d1<d3, d3 <= d1, f1 == f1, dneg> dzero, (dzero / dzero) < d1,
           (dzero / dzero) == (dzero / dzero));
    printf("convert (int)1e10 %d (unsigned)0.5 %u (long long)1e10 %lld (double)u64 %016llx\n", (int)dhuge,
           (unsigned)(dneg + 3.0), (long long)dhuge, dbits((double)u64));
    /* The divisor is wider than 32 bits: the high word fedcba98 is one too many, so the quotient
       is fedcba97, remainder 77777779. Signed division truncates toward zero: s/7 is
       -142857142857, remainder -1. */
    printf("64-bit u/2^4 %llx u/big %llx u%%big %llx s/7 %lld s%%7 %lld\n", (unsigned long long)(u64 / 16),
           (unsigned long long)(u64 / big_divisor), (unsigned long long)(u64 % big_divisor), (long long)(s64 / 7),
           (long long)(s64 % 7));
    /* A count of 36 crosses the 32-bit word: u<<36 is 6543210000000000. s>>36 copies the sign bit
       in, giving -15. */
    printf("64-bit u*u %llx u<<36 %llx u>>36 %llx s>>36 %llx\n", (unsigned long long)(u64 * u64),
           (unsigned long long)(u64 << shift), (unsigned long long)(u64 >> shift), (unsigned long long)(s64 >> shift));
    /* clz and ctz are undefined for 0, so their arguments are nonzero. u>>36 is fedcba9, 28 bits
       long, so clzll gives 36. */
    printf("bits clz %d ctz %d popcount %d clzll %d ctzll %d popcountll %d parity %d\n", __builtin_clz(0x00f00000u),
           __builtin_ctz(0x00f00000u), __builtin_popcount(0xf0f0f0f1u), __builtin_clzll(u64 >> shift),
           __builtin_ctzll(u64 << shift), __builtin_popcountll(u64), __builtin_parity(0x7u));
    /* Complex division is a helper's (__divdc3, __divsc3). */
    const _Complex double zd = (re1 + im1 * 1.0i) / (re2 + im2 * 1.0i);
    /* The float casts and the 1.0if suffix keep this division in single precision; a double
       operand would make it a double division. */
    const _Complex float zf = (float)re1 / ((float)re2 + (float)im2 * 1.0if);
    printf("complex (1+2i)/(3+4i) %llx %llx  1/(3+4i)f %x %x\n", dbits(__real__ zd), dbits(__imag__ zd),
           fbits(__real__ zf), fbits(__imag__ zf));
    return 0;
}
