; SPDX-License-Identifier: MIT
; SPDX-FileCopyrightText: 2026 The blorp authors
; The sound benchmark's anchor: a DOS .COM paced like the game, to run in DOSBox beside it.
; Mode 13h, one frame drawn, three BIOS ticks waited, again; built with -DFIRE it also sounds the
; PC speaker for the first tick of every frame. A key ends it.
;
;   nasm -f bin -o anchor.com anchor.asm          nasm -f bin -DFIRE -o fire.com anchor.asm
        org 100h

        mov ax, 13h
        int 10h
        mov ax, 0A000h
        mov es, ax
        xor bx, bx
frame:
        ; A new colour over the whole screen, so that every frame changes every pixel.
        inc bl
        mov al, bl
        mov ah, bl
        xor di, di
        mov cx, 32000
        rep stosw
%ifdef FIRE
        mov al, 0B6h            ; timer channel 2: square wave, divisor low byte then high
        out 43h, al
        mov ax, 1193182 / 6500  ; the game's shot pitch
        out 42h, al
        mov al, ah
        out 42h, al
        in al, 61h
        or al, 3                ; gate the channel to the speaker
        out 61h, al
        mov cx, 1
        call wait_ticks
        in al, 61h
        and al, 0FCh
        out 61h, al
        mov cx, 2
%else
        mov cx, 3
%endif
        call wait_ticks
        mov ah, 1
        int 16h
        jz frame
        mov ah, 0
        int 16h
        mov ax, 3
        int 10h
        int 20h

; Spins until CX ticks of the BIOS count at 0040:006C have passed, as the game's own waits did.
wait_ticks:
        push ds
        mov ax, 40h
        mov ds, ax
        mov dx, [6Ch]
.spin:
        mov ax, [6Ch]
        sub ax, dx
        cmp ax, cx
        jb .spin
        pop ds
        ret
