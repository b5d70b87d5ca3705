A
B