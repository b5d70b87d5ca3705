AB
