create table wq_configure (
  name varchar(50),
  myvalue varchar(254)
);
