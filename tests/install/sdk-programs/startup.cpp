// Start-up and exit as C and C++ say: .preinit_array, then constructors
// in order, before main; at exit, atexit handlers and destructors in
// reverse order of registration, then .fini_array, then the streams
// flushed, so that what a destructor puts without fflush is not lost.
// With an argument, main ends with _exit ("quick") or _Exit ("Exit"),
// which run none of it. main's third argument is the environment, which
// follows argv.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static void say(const char *what) { (void)puts(what); }

static void preinit(int, char **, char **) { say("preinit"); }
__attribute__((section(".preinit_array"), used)) static void (*const preinit_entry)(int, char **, char **) = preinit;

__attribute__((constructor(101))) static void first() { say("constructor 101"); }
__attribute__((constructor(102))) static void second() { say("constructor 102"); }
__attribute__((destructor)) static void last() { say("destructor function"); }
__attribute__((destructor(101))) static void destructor101() { say("destructor 101"); }
__attribute__((destructor(102))) static void destructor102() { say("destructor 102"); }

struct Global {
    const char *name;
    explicit Global(const char *n) : name(n) { printf("construct %s\n", name); }
    ~Global() { printf("destroy %s\n", name); }
};
static Global a("a");
static Global b("b");

static void handler1() { say("atexit 1"); }
static void handler2() { say("atexit 2"); }

int main(int argc, char **argv, char **envp)
{
    say("main");
    printf("envp follows argv: %s\n", envp == argv + argc + 1 && argv[argc] == NULL ? "yes" : "no");
    (void)atexit(handler1);
    static Global local("static local");
    (void)atexit(handler2);
    if (argc > 1) {
        (void)fflush(stdout);
        if (argv[1][0] == 'E') {
            _Exit(3);
        }
        _exit(3);
    }
    return 0;
}
