// Object lifetimes as C++ says: global objects constructed before main and
// destroyed after it, in reverse; a static local constructed once, on first
// use, and destroyed before the globals built before it; unique_ptr and
// shared_ptr ownership; virtual destruction through a base pointer; and
// new and delete in every form, through a replaced global operator new.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

// More than a 32-bit process can have, hidden from the compiler's checks.
static volatile std::size_t too_much_memory = 0xF0000000u;

static unsigned allocations, deallocations, sized_deallocations;

void *operator new(std::size_t size)
{
    ++allocations;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept
{
    ++deallocations;
    std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
    ++sized_deallocations;
    std::free(p);
}

struct Named {
    const char *name;
    explicit Named(const char *n) : name(n) { std::printf("construct %s\n", name); }
    ~Named() { std::printf("destroy %s\n", name); }
};
static Named first("global 1");
static Named second("global 2");

static int counter()
{
    static Named once("static local");
    static int calls = 0;
    return ++calls;
}

struct Base {
    virtual ~Base() { std::printf("~Base\n"); }
    virtual const char *what() const { return "base"; }
};
struct Derived : Base {
    Named member{"member of Derived"};
    ~Derived() override { std::printf("~Derived\n"); }
    const char *what() const override { return "derived"; }
};
struct alignas(64) Aligned {
    char bytes[64];
};

int main()
{
    std::printf("main begins\n");
    std::printf("counter %d\n", counter());
    std::printf("counter %d\n", counter());
    {
        std::unique_ptr<Base> p = std::make_unique<Derived>();
        std::printf("unique_ptr holds %s\n", p->what());
        std::unique_ptr<Base> q = std::move(p);
        std::printf("moved: %s\n", p ? "still held" : "empty");
    }
    std::weak_ptr<Named> watch;
    {
        auto shared = std::make_shared<Named>("shared");
        auto another = shared;
        watch = shared;
        std::printf("use_count %ld\n", shared.use_count());
        shared.reset();
        std::printf("use_count %ld, expired %d\n", another.use_count(), watch.expired());
    }
    std::printf("after the scope: expired %d\n", watch.expired());

    unsigned before = allocations;
    int *array = new int[100]();
    std::printf("array new: %u allocation, zeroed %d\n", allocations - before, array[99] == 0);
    delete[] array;
    Aligned *aligned = new Aligned;
    Aligned *aligned_array = new Aligned[3];
    std::printf("aligned new: %d %d\n", reinterpret_cast<std::uintptr_t>(aligned) % 64 == 0,
                reinterpret_cast<std::uintptr_t>(aligned_array) % 64 == 0);
    delete aligned;
    delete[] aligned_array;
    before = allocations;
    char *nothrow = new (std::nothrow) char[16];
    char *too_much = new (std::nothrow) char[too_much_memory];
    std::printf("nothrow new: %u allocations, %s, %s\n", allocations - before, nothrow ? "memory" : "null",
                too_much ? "memory" : "null");
    delete[] nothrow;
    alignas(Named) unsigned char storage[sizeof(Named)];
    Named *placed = new (storage) Named("placement new");
    placed->~Named();
    std::printf("delete: %u sized, %u unsized\n", sized_deallocations, deallocations);
    std::printf("main ends\n");
    return 0;
}
