Q0 x
