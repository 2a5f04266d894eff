-- Sign-ups that wait for a confirmed address, as the hosted project does with "Confirm email" on.
-- The local backend asks for it only when told to (the admin switch in auth_settings): the
-- confirmation link is mailed to the data folder, and password sign-in refuses the address until
-- the link is opened. Only the SHA-256 of the mailed token is kept.
alter table auth.users
    add column confirmation_token_hash text,
    add column confirmation_sent_at timestamptz;

create table localbackend.auth_settings (
    only_row boolean primary key default true check (only_row),
    confirm_signups boolean not null default false
);
insert into localbackend.auth_settings default values;
