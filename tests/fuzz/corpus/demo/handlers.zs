handler back ( ) { jump 0.5; }
handler lock ( ) { disable back; trigger lock; }
handler unlock ( ) { enable back; loop 4 to 1; trigger lock; }
handler off ( ) { loop disabled; trigger unlock; trigger off; }
pipeline P { entry 0 : 8 : nop { } }
sequence S { length 8; relative length 8; pipeline P; }
main ( ) { sequence S; key SPACE is back; key escape is lock; key F24 is unlock; key key_a is off;
  loop 3 to 0 music "x.xm", 99, 1; bod 0.5; eod 7; }
