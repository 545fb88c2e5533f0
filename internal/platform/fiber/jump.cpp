// The switch between stacks. platform_fiber_jump(from, to) saves the registers a call must
// keep (and the floating-point control words) on the current stack, stores the stack pointer
// in *from, and carries on from the stack pointer `to`, which an earlier jump stored or
// Prepare made. platform_fiber_begin is where a new stack starts: it calls the function in
// %r13 with the argument in %r12, and that function never returns.
#if defined(__x86_64__)

asm(R"(
    .pushsection .text
    .globl platform_fiber_jump
    .type platform_fiber_jump, @function
    .p2align 4
platform_fiber_jump:
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $8, %rsp
    stmxcsr (%rsp)
    fnstcw 4(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr (%rsp)
    fldcw 4(%rsp)
    addq $8, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .size platform_fiber_jump, .-platform_fiber_jump

    .globl platform_fiber_begin
    .type platform_fiber_begin, @function
    .p2align 4
platform_fiber_begin:
    movq %r12, %rdi
    callq *%r13
    ud2
    .size platform_fiber_begin, .-platform_fiber_begin
    .popsection
)");

#endif
