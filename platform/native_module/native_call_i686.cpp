#include "platform/native_module/native_call.h"

// call_ten_words(function, words): copies the ten words below a 16-byte aligned
// stack pointer, calls, and takes the stack pointer back from EBP, so a stdcall
// function that popped its arguments and a cdecl one that left them both return
// to an intact frame. EBP, ESI, EDI and EBX are kept by both conventions.
__asm__(
    ".text\n"
    ".globl _marvoli_call_ten_words\n"
    "_marvoli_call_ten_words:\n"
    "    pushl %ebp\n"
    "    movl %esp, %ebp\n"
    "    pushl %esi\n"
    "    movl 12(%ebp), %esi\n"
    "    movl 8(%ebp), %eax\n"
    "    subl $40, %esp\n"
    "    andl $-16, %esp\n"
    "    movl 0(%esi), %ecx\n    movl %ecx, 0(%esp)\n"
    "    movl 4(%esi), %ecx\n    movl %ecx, 4(%esp)\n"
    "    movl 8(%esi), %ecx\n    movl %ecx, 8(%esp)\n"
    "    movl 12(%esi), %ecx\n    movl %ecx, 12(%esp)\n"
    "    movl 16(%esi), %ecx\n    movl %ecx, 16(%esp)\n"
    "    movl 20(%esi), %ecx\n    movl %ecx, 20(%esp)\n"
    "    movl 24(%esi), %ecx\n    movl %ecx, 24(%esp)\n"
    "    movl 28(%esi), %ecx\n    movl %ecx, 28(%esp)\n"
    "    movl 32(%esi), %ecx\n    movl %ecx, 32(%esp)\n"
    "    movl 36(%esi), %ecx\n    movl %ecx, 36(%esp)\n"
    "    call *%eax\n"
    "    leal -4(%ebp), %esp\n"
    "    popl %esi\n"
    "    popl %ebp\n"
    "    ret\n");

extern "C" std::uint32_t marvoli_call_ten_words(std::uintptr_t function, const std::uintptr_t* words);

namespace native_detail {

std::uintptr_t call_with_ten_words(std::uintptr_t function, const std::array<std::uintptr_t, 10>& words)
{
    return marvoli_call_ten_words(function, words.data());
}

}  // namespace native_detail
